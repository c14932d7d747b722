# A Debian package of idehost and the plug-in it loads (cpack -G DEB in the build folder).
set(CPACK_PACKAGE_NAME "idehost")
set(CPACK_PACKAGE_VENDOR "Ombrevale")
set(CPACK_PACKAGE_CONTACT "Ombrevale <idehost@ombrevale.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "IDE host that loads the TrelIDENotifiers plug-in and logs every IDE notification")
set(CPACK_PACKAGE_DESCRIPTION "idehost plays an IDE's part toward the TrelIDENotifiers plug-in: it offers the
IDE's services, docks the plug-in's log window, and drives it from scripts or a
built-in demonstration session (idehost --demo).")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The libraries' packages and their least versions come from the binaries (dpkg-shlibdeps); the
# platform plug-ins are loaded at run time, so no binary names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The IDE's forms ask for Tahoma, drawn with its metric-compatible face.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
include(CPack)
