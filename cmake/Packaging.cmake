# Desktop integration files and the Debian packages: kavel (the application) and kavel-devserver
# (the development backend, optional).
set(KAVEL_HOMEPAGE_URL "https://kavel.app" CACHE STRING "Project home page; the metainfo's screenshots live under it")
set(KAVEL_RELEASE_DATE "2026-12-12" CACHE STRING "Release date in the metainfo")

configure_file(${PROJECT_SOURCE_DIR}/resources/linux/kavel.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/${KAVEL_BUNDLE_IDENTIFIER}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${KAVEL_BUNDLE_IDENTIFIER}.metainfo.xml DESTINATION share/metainfo COMPONENT kavel)
if(KAVEL_PACKAGE_ENV_FILE)
  install(FILES ${KAVEL_PACKAGE_ENV_FILE} DESTINATION ${KAVEL_DATA_INSTALL_DIR} RENAME .env COMPONENT kavel)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavel)
set(CPACK_PACKAGE_VENDOR "Kavel")
set(CPACK_PACKAGE_CONTACT "Kavel developers <developers@kavel.app>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KAVEL_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Translate and verify what you write, from the tray")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kavel devserver)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_KAVEL_PACKAGE_NAME kavel)
set(CPACK_DEBIAN_KAVEL_PACKAGE_SECTION utils)
# Plugins and data that no linked library names: the X11 platform plugin, the SVG icon engine of
# the tray and window icons, the SQLite driver of the history; then a Secret Service for the
# session and spelling dictionaries.
set(CPACK_DEBIAN_KAVEL_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, libqt6sql6-sqlite")
set(CPACK_DEBIAN_KAVEL_PACKAGE_RECOMMENDS "gnome-keyring | keepassxc, at-spi2-core, hunspell-en-us | hunspell-dictionary, xdg-utils")
set(CPACK_DEBIAN_KAVEL_PACKAGE_SUGGESTS "kavel-devserver")
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_NAME kavel-devserver)
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_DEPENDS "libqt6sql6-sqlite, openssl")
set(CPACK_DEBIAN_DEVSERVER_PACKAGE_SUGGESTS "dict-freedict-eng-deu, enchant-2")
set(CPACK_COMPONENT_KAVEL_DESCRIPTION
  "Tray companion that translates and checks the text before the caret.\nA global shortcut opens a panel next to the caret that translates the word or sentence\nbefore it, or checks it for spelling, grammar and word choice.")
set(CPACK_COMPONENT_DEVSERVER_DESCRIPTION
  "Development backend for Kavel.\nA local stand-in for Kavel's backend and hosted sign-in service, with SQLite storage,\nfor trying Kavel and for development.")
include(CPack)
