#!/bin/sh
# Runs a checker that exits 0 even on warnings: any output fails the check.
output=$("$@" 2>&1)
status=$?
[ -n "$output" ] && printf '%s\n' "$output"
[ "$status" -eq 0 ] && [ -z "$output" ]
