# Embedded resources (zstd-compressed by rcc). Files generated at configure
# time come from the build tree.
set(VELMORANTE_PIN_GERENTE "8697" CACHE STRING "PIN of the manager created with a new database")
# It goes into an SQL literal and the login accepts digits only.
if(NOT VELMORANTE_PIN_GERENTE MATCHES "^[0-9][0-9][0-9][0-9][0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?$")
    message(FATAL_ERROR "VELMORANTE_PIN_GERENTE must be 4 to 10 digits")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/sql/seed_inicial.sql.in
               ${CMAKE_CURRENT_BINARY_DIR}/sql/seed_inicial.sql @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/sql/seed_inicial.sql
    PROPERTIES QT_RESOURCE_ALIAS seed_inicial.sql)
qt_add_resources(velmorante "sql_scripts"
    PREFIX "/sql"
    BASE ${CMAKE_CURRENT_SOURCE_DIR}/sql
    OPTIONS --compress-algo zstd
    FILES ${CMAKE_CURRENT_SOURCE_DIR}/sql/sqlite_schema.sql
          ${CMAKE_CURRENT_BINARY_DIR}/sql/seed_inicial.sql)
qt_add_resources(velmorante "icones"
    PREFIX "/"
    OPTIONS --compress-algo zstd
    FILES icons/logo.png)
