#!/usr/bin/env bash
echo "tests: à écrire"
