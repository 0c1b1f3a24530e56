# The real CalDAV servers that TestServer starts, for the sync tests and the
# sync benchmark: the Debian packages' programs, by their fixed paths.
find_program(PLENWICK_RADICALE radicale PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(PLENWICK_XANDIKOS xandikos PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# Builds TestServer into Target.
function(plenwick_use_test_server Target)
    target_sources(${Target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TestServer.h
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TestServer.cpp)
    target_include_directories(${Target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    target_link_libraries(${Target} PRIVATE Qt6::Network)
    target_compile_definitions(${Target} PRIVATE
        RADICALE_PROGRAM="${PLENWICK_RADICALE}"
        XANDIKOS_PROGRAM="${PLENWICK_XANDIKOS}")
endfunction()
