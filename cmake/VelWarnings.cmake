# Our own targets build with warnings; third-party headers come in as system
# includes so their warnings do not drown ours.
function(vel_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()
