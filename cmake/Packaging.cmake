# The Debian package: `cpack -G DEB` in a build configured for /usr
# (scripts/package does both). Included from Install.cmake.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harvold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Harvold developers")
set(CPACK_PACKAGE_CONTACT "The Harvold developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "transfer, log and export the data of portable gas-exchange instruments")
set(CPACK_PACKAGE_DESCRIPTION
    "Harvold gets data out of Veltrana's portable gas-exchange and CO2 instruments \
(KOLVA-3, MAB-6, WID-7, VOQ, LUN-3 and the DYK-2 porometer) over a serial port: \
it downloads stored records, logs live transmissions with a live strip chart, \
captures raw bytes and exports data files for spreadsheets. harvold-cli does the \
same without a window; harvold-sim plays an instrument on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# harvold_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/harvold/harvold)
# The run-time libraries come from what the binaries link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No postrm: Debian's triggers refresh the caches on removal, and a postrm
# would keep the package listed (config-files) after `apt remove`.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
