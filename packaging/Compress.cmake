# Run by CPack after it staged the package's files and before it packs them:
# the man pages name the read-me where the package puts it, and are
# compressed with gzip -9n; the changelog is added as changelog.gz, as
# Debian packages carry them.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

function(karmola_gzip file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

file(GLOB_RECURSE man_pages ${root}/${CPACK_KARMOLA_MANDIR}/*.1)
foreach(page IN LISTS man_pages)
  file(READ ${page} text)
  string(REPLACE "${CPACK_KARMOLA_README}" "${CPACK_KARMOLA_PACKAGE_README}" text "${text}")
  file(WRITE ${page} "${text}")
  karmola_gzip(${page})
endforeach()

set(changelog ${root}/${CPACK_KARMOLA_DOCDIR}/changelog)
file(COPY_FILE ${CPACK_KARMOLA_CHANGELOG} ${changelog})
file(CHMOD ${changelog} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
karmola_gzip(${changelog})
