# Run by CPack before it packs (CPACK_PRE_BUILD_SCRIPTS): removes the compiler's
# .comment section from the installed programs, as Debian's own packaging does
# (dh_strip), since nothing reads it at run time.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND objcopy --remove-section=.comment "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
