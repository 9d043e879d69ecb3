#!/bin/sh
# Runs a command with HOME unset as a user the password database gives no home folder to:
# "nobody" (65534, whose entry names /nonexistent) or "none" (a user id without an entry, as
# a process in a container may run under). Only the superuser can become them: run as anyone
# else, it runs nothing and answers 77 (the test is skipped), as this user's own home is one
# the command would keep its files in.
kind=$1
shift
if [ "$(id -u)" != 0 ]; then
  echo "without-a-home.sh: only the superuser can run as another user" >&2
  exit 77
fi
id=65534
if [ "$kind" = none ]; then
  id=4242
  while getent passwd "$id" >/dev/null && [ "$id" -lt 4342 ]; do
    id=$((id + 1))
  done
fi
exec env -u HOME setpriv --reuid="$id" --regid="$id" --clear-groups -- "$@"
