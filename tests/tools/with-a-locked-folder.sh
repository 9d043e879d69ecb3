#!/bin/sh
# with-a-locked-folder.sh shared|exclusive FOLDER COMMAND...: runs COMMAND while this script
# holds a lock (flock) on FOLDER, made when missing, as any process that can open a folder may
# hold one: another user on a shared TMPDIR, or on a home whose folders others can read.
# COMMAND must not wait for it: it is stopped after 120 s, far more than it needs, and its
# status is then 124.
mode=$1
folder=$2
shift 2
mkdir -p "$folder" || exit 1
exec 9<"$folder"
if ! flock "--$mode" --nonblock 9; then
  echo "with-a-locked-folder.sh: cannot lock $folder" >&2
  exit 1
fi
# The command does not get the descriptor: the lock is this script's alone.
timeout -k 5 120 "$@" 9<&-
