#!/bin/sh
# The host tool ($ORLEKIN_TOOL) with --frame on `run`, so that RunScript.sh runs frame scripts.
if [ "$1" = run ]; then
  shift
  exec "$ORLEKIN_TOOL" run --frame "$@"
fi
exec "$ORLEKIN_TOOL" "$@"
