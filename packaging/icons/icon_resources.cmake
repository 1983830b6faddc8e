# The program's icon in every committed size, compiled into harvold_ui so the
# window shows the same icon as the menu entry. The window opens them as
# qrc:/icons/<size>.png. Included after harvold_ui is defined.
file(GLOB HARVOLD_ICON_PNGS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/png/*.png)
qt_add_resources(harvold_ui harvold_icon
  PREFIX "/icons"
  BASE ${CMAKE_CURRENT_LIST_DIR}/png
  FILES ${HARVOLD_ICON_PNGS})
