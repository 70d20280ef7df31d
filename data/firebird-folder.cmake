# Makes the embedded engine's configuration folder DEST: firebird.conf from CONF, plugins.conf
# from PLUGINS, and intl/ with copies of the charset module and its settings from INTL (the
# engine refuses a module whose real path lies outside its folder, so a link does not do).
# Writable by the owner only: the engine loads code named in these files and from intl/.
file(REMOVE_RECURSE "${DEST}/intl")
file(MAKE_DIRECTORY "${DEST}/intl")
foreach(pair "${CONF};firebird.conf" "${PLUGINS};plugins.conf" "${INTL}/libfbintl.so;intl/libfbintl.so"
             "${INTL}/fbintl.conf;intl/fbintl.conf")
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(REMOVE "${DEST}/${to}")
  file(COPY_FILE "${from}" "${DEST}/${to}")
  file(CHMOD "${DEST}/${to}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(CHMOD "${DEST}" "${DEST}/intl" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
