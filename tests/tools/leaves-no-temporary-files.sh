#!/bin/sh
# leaves-no-temporary-files.sh FOLDER COMMAND...: runs COMMAND, then fails (status 3) naming
# each temporary file of a write (".<name>.tottermere-partial-XXXXXX") left anywhere below
# FOLDER; otherwise exits with COMMAND's status.
folder=$1
shift
"$@"
status=$?
left=$(find "$folder" -name '.*.tottermere-partial-*' 2>/dev/null)
if [ -n "$left" ]; then
  echo "leaves-no-temporary-files.sh: left behind:" >&2
  echo "$left" | head -n 5 >&2
  echo "($(echo "$left" | wc -l) in all)" >&2
  exit 3
fi
exit $status
