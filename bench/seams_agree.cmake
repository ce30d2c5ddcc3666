# cmake -DFDT=... -DLIVE=... -P seams_agree.cmake: the parse of the example board
# through the libfdt seam and through the live one give the same block, the
# same lines and the same look-ups; prints the first difference otherwise.
cmake_policy(SET CMP0007 NEW)
foreach(seam FDT LIVE)
  execute_process(COMMAND ${${seam}} parse-output OUTPUT_VARIABLE out_${seam}
                  RESULT_VARIABLE rc_${seam})
  if(NOT rc_${seam} EQUAL 0)
    message(FATAL_ERROR "${${seam}} parse-output: status ${rc_${seam}}")
  endif()
endforeach()
if(NOT out_FDT STREQUAL out_LIVE)
  string(REPLACE "\n" ";" fdt_lines "${out_FDT}")
  string(REPLACE "\n" ";" live_lines "${out_LIVE}")
  list(LENGTH fdt_lines n)
  foreach(i RANGE ${n})
    list(GET fdt_lines ${i} a)
    list(GET live_lines ${i} b)
    if(NOT a STREQUAL b)
      message(FATAL_ERROR "the seams differ at line ${i}: fdt '${a}', live '${b}'")
    endif()
  endforeach()
  message(FATAL_ERROR "the seams' outputs differ in length")
endif()
