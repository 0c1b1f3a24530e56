# The real CalDAV servers that TestServer starts, for the sync tests and the
# sync benchmark: the Debian packages' programs, by their fixed paths.
find_program(PLENWICK_RADICALE radicale PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(PLENWICK_XANDIKOS xandikos PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# sabre/dav and DAViCal, run by PHP's built-in web server, DAViCal's database
# on a PostgreSQL of the tests' own made by its own script: started by name
# where installed.
find_program(PLENWICK_PHP php PATHS /usr/bin NO_DEFAULT_PATH)
find_file(PLENWICK_DAVICAL_CREATE create-database.sh PATHS /usr/share/davical/dba NO_DEFAULT_PATH)
find_path(PLENWICK_DAVICAL_HTDOCS caldav.php PATHS /usr/share/davical/htdocs NO_DEFAULT_PATH)
file(GLOB PLENWICK_POSTGRES_BINS /usr/lib/postgresql/*/bin)
find_program(PLENWICK_POSTGRES postgres PATHS ${PLENWICK_POSTGRES_BINS} NO_DEFAULT_PATH)
get_filename_component(PLENWICK_POSTGRES_BIN "${PLENWICK_POSTGRES}" DIRECTORY)
# Cyrus IMAP with its CalDAV module: its master process, which starts the
# IMAP and HTTP services, and the SASL tool that writes the password
# database. Started by name where installed.
find_program(PLENWICK_CYRUS_MASTER master PATHS /usr/lib/cyrus/bin NO_DEFAULT_PATH)
find_program(PLENWICK_SASLPASSWD2 saslpasswd2 PATHS /usr/sbin NO_DEFAULT_PATH)
# SOGo's daemon, its data on a PostgreSQL cluster of its own. Started by
# name where installed.
find_program(PLENWICK_SOGOD sogod PATHS /usr/sbin NO_DEFAULT_PATH)

# Builds TestServer into Target.
function(plenwick_use_test_server Target)
    target_sources(${Target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TestServer.h
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TestServer.cpp ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PhpServers.cpp
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CyrusServer.cpp ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SogoServer.cpp)
    target_include_directories(${Target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    target_link_libraries(${Target} PRIVATE Qt6::Network)
    target_compile_definitions(${Target} PRIVATE
        RADICALE_PROGRAM="${PLENWICK_RADICALE}"
        XANDIKOS_PROGRAM="${PLENWICK_XANDIKOS}"
        PHP_PROGRAM="${PLENWICK_PHP}"
        SABRE_SCRIPT="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/servers/sabredav.php"
        DAVICAL_CREATE_DATABASE="${PLENWICK_DAVICAL_CREATE}"
        DAVICAL_HTDOCS="${PLENWICK_DAVICAL_HTDOCS}"
        POSTGRES_BIN="${PLENWICK_POSTGRES_BIN}"
        CYRUS_MASTER_PROGRAM="${PLENWICK_CYRUS_MASTER}"
        SASLPASSWD2_PROGRAM="${PLENWICK_SASLPASSWD2}"
        SOGOD_PROGRAM="${PLENWICK_SOGOD}")
endfunction()
