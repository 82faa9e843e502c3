import './polices';
import '../assets/style.css';
import { demarrer, signalerEchecDemarrage } from './demarrage';

demarrer().catch(signalerEchecDemarrage);
