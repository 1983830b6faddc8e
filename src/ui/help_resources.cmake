# The help pages of docs/help, compiled into harvold_ui. The help viewer opens
# them as qrc:/help/<page>.html. Included by src/ui/CMakeLists.txt after
# harvold_ui is defined.
file(GLOB HARVOLD_HELP_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../../docs/help/*.html)
qt_add_resources(harvold_ui harvold_help
  PREFIX "/help"
  BASE ${CMAKE_CURRENT_LIST_DIR}/../../docs/help
  FILES ${HARVOLD_HELP_PAGES})
