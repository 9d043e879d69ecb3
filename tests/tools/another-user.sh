#!/bin/sh
# Runs a program as a user whom permissions hold back: the superuser, who may write anywhere,
# runs it as user and group 65534 (nobody); anyone else runs it as themselves.
if [ "$(id -u)" = 0 ]; then
  exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
fi
exec "$@"
