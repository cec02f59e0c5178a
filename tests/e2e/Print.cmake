# Ctrl+P through a real print spooler: a private CUPS server with a PDF
# printer queue, the printout read back from the PDF; then the same with no
# printer at all. Needs root to start the server; skips otherwise.
if(TARGET karmola)
  add_test(NAME e2e_print COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/print.sh $<TARGET_FILE:karmola>)
  set_tests_properties(e2e_print PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
endif()
