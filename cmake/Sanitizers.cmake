# Sanitizer flags for the library and test targets. Applied per target with
# sonarith_sanitize(<target>) so that JUCE itself is never rebuilt with them.
set(SONARITH_SANITIZER_FLAGS "")
if(SONARITH_SANITIZE)
  set(SONARITH_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(SONARITH_TSAN)
  set(SONARITH_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

function(sonarith_sanitize target)
  if(SONARITH_SANITIZER_FLAGS)
    target_compile_options(${target} PRIVATE ${SONARITH_SANITIZER_FLAGS})
    target_link_options(${target} PRIVATE ${SONARITH_SANITIZER_FLAGS})
  endif()
endfunction()

# Warnings for the project's own code.
function(sonarith_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
