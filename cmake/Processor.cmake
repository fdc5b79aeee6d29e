# The processor family that picks the processor-specific sources: "x86"
# (the x87 unit, SSE and AVX2), "arm64", or "other" for the portable ones.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" spinview_processor)
if(spinview_processor MATCHES "^(x86_64|amd64|i[3-6]86|x86)$")
  set(SPINVIEW_PROCESSOR x86)
elseif(spinview_processor MATCHES "^(aarch64|arm64)$")
  set(SPINVIEW_PROCESSOR arm64)
else()
  set(SPINVIEW_PROCESSOR other)
endif()
message(STATUS "spinview: processor-specific sources for ${SPINVIEW_PROCESSOR} (${CMAKE_SYSTEM_PROCESSOR})")
