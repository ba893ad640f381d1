#!/bin/sh
# The host tool ($ORLEKIN_TOOL) with a Setup.ini whose main connection is the test PostgreSQL
# server (facts in $ORLEKIN_PG_ENV_FILE), written on `run` as a setup tool writes it: the
# credentials scrambled with MimeEncode. So RunScript.sh runs scripts against the server.
set -eu
if [ "$1" = run ]; then
  . "$ORLEKIN_PG_ENV_FILE"
  export ODBCSYSINI
  scrambled() {
    printf 'new f Orlekin.FuncStorage\ncall f MimeEncode "%s"\n' "$1" | "$ORLEKIN_TOOL" run | tail -n 1
  }
  printf '[Connect]\r\nDataBaseType=postgresql\r\nProvider=PostgreSQL Unicode\r\nDataSource=%s\r\nUserName=%s\r\nPassword=%s\r\nInitial Catalog=%s\r\nAdditional=Port=%s\r\n' \
    "$ORLEKIN_TEST_PG_HOST" "$(scrambled "$ORLEKIN_TEST_PG_USER")" \
    "$(scrambled "$ORLEKIN_TEST_PG_PASSWORD")" "$(scrambled "$ORLEKIN_TEST_PG_DATABASE")" \
    "$ORLEKIN_TEST_PG_PORT" > "${ORLEKIN_HOST_DIR}Setup.ini"
fi
exec "$ORLEKIN_TOOL" "$@"
