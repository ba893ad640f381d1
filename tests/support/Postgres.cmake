# The PostgreSQL server of the tests as a CTest fixture: started before the first test that needs
# it, stopped after the last. Its connection facts are in ORLEKIN_PG_ENV_FILE (KEY=VALUE lines).
set(ORLEKIN_PG_STATE_DIR ${CMAKE_BINARY_DIR}/postgres)
set(ORLEKIN_PG_ENV_FILE ${ORLEKIN_PG_STATE_DIR}/pg.env)
set(ORLEKIN_PG_SCRIPT ${CMAKE_SOURCE_DIR}/tests/support/postgres.sh)

add_test(NAME PostgresStart COMMAND sh ${ORLEKIN_PG_SCRIPT} start ${ORLEKIN_PG_STATE_DIR})
set_tests_properties(PostgresStart PROPERTIES FIXTURES_SETUP Postgres TIMEOUT 120)
add_test(NAME PostgresStop COMMAND sh ${ORLEKIN_PG_SCRIPT} stop ${ORLEKIN_PG_STATE_DIR})
set_tests_properties(PostgresStop PROPERTIES FIXTURES_CLEANUP Postgres)

# orlekin_pg_unit_test(NAME SOURCES... [LIBS libs...]): as orlekin_unit_test, for tests that
# need the server. They take turns on it (one server, shared tables, a restart test) and fail
# when it did not start. The program knows the env file and the script by compile definitions.
function(orlekin_pg_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${T_LIBS})
  target_compile_definitions(${name} PRIVATE ORLEKIN_PG_ENV_FILE="${ORLEKIN_PG_ENV_FILE}"
                                             ORLEKIN_PG_SCRIPT="${ORLEKIN_PG_SCRIPT}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED Postgres RESOURCE_LOCK Postgres
               ENVIRONMENT "ORLEKIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "ORLEKIN_BIN_DIR=set:${CMAKE_BINARY_DIR}/bin")
endfunction()
