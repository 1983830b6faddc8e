# Where an installed Harvold puts its files, and the Debian package built from
# them (scripts/package). Included from the top-level CMakeLists.txt once
# every program target exists.
include(GNUInstallDirs)

set(HARVOLD_APP_ID io.github.harvold.Harvold)
set(HARVOLD_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
# The date of this build in the metadata and the man pages; SOURCE_DATE_EPOCH
# pins it for a reproducible package.
string(TIMESTAMP HARVOLD_RELEASE_DATE "%Y-%m-%d" UTC)

install(TARGETS harvold-cli harvold-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${HARVOLD_PACKAGING_DIR}/completion/harvold-cli
              ${HARVOLD_PACKAGING_DIR}/completion/harvold-sim
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Man pages: the sources carry the version and date, and go in gzipped.
find_program(HARVOLD_GZIP gzip REQUIRED)
set(man_pages harvold-cli harvold-sim)
if(TARGET harvold)
  list(APPEND man_pages harvold)
endif()
set(man_outputs)
foreach(page IN LISTS man_pages)
  configure_file(${HARVOLD_PACKAGING_DIR}/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${HARVOLD_GZIP} -9 -n -c ${page}.1 > ${page}.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    VERBATIM)
  list(APPEND man_outputs ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(harvold_man ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop program's menu entry, icon, file type and store metadata.
if(TARGET harvold)
  install(TARGETS harvold RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${HARVOLD_PACKAGING_DIR}/${HARVOLD_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${HARVOLD_PACKAGING_DIR}/${HARVOLD_APP_ID}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/${HARVOLD_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${HARVOLD_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${HARVOLD_PACKAGING_DIR}/mime/${HARVOLD_APP_ID}.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES ${HARVOLD_PACKAGING_DIR}/icons/${HARVOLD_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  file(GLOB icon_pngs CONFIGURE_DEPENDS ${HARVOLD_PACKAGING_DIR}/icons/png/*.png)
  foreach(png IN LISTS icon_pngs)
    get_filename_component(size ${png} NAME_WE)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${HARVOLD_APP_ID}.png)
  endforeach()
endif()

# Units of an unattended logging station, when the repository has them.
file(GLOB systemd_units CONFIGURE_DEPENDS ${HARVOLD_PACKAGING_DIR}/systemd/*.service
     ${HARVOLD_PACKAGING_DIR}/*.service)
if(systemd_units)
  install(FILES ${systemd_units} DESTINATION lib/systemd/system)
endif()
# The station's settings, copied to /etc/harvold/<instance>.conf by whoever sets one up.
install(FILES ${HARVOLD_PACKAGING_DIR}/systemd/harvold-log.conf.example
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
