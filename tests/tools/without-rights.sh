#!/bin/sh
# Runs a command as a user who may write only where anyone may: run as root, as 65534, the
# user and group that own nothing (root writes in a read-only folder all the same, so a test
# of such a folder would otherwise pass for the wrong reason); run as anyone else, as that
# user, whom a folder of mode 555 holds back as well.
if [ "$(id -u)" = 0 ]; then
  exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
fi
exec "$@"
