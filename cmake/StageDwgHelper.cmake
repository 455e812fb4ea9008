# cmake -DSRC=<platform/dwg/node> -DDEST=<program folder>/dwg-helper -P StageDwgHelper.cmake
#
# Puts the DWG helper beside the programs that start it: its script, and its
# library at the committed lockfile, copied from the source tree when
# scripts/deps.sh installed it there, else installed here with npm. Without
# npm the build goes on with a warning; DWG reading then says what is missing.
file(MAKE_DIRECTORY "${DEST}")
foreach(name read-dwg.mjs package.json package-lock.json COPYING)
  file(COPY_FILE "${SRC}/${name}" "${DEST}/${name}" ONLY_IF_DIFFERENT)
endforeach()

file(SHA256 "${SRC}/package-lock.json" want)
set(stamp "${DEST}/node_modules/.lockfile.sha256")
if(EXISTS "${stamp}")
  file(READ "${stamp}" have)
  string(STRIP "${have}" have)
  if(have STREQUAL want)
    # The stamp is the build's output: newer than the script just copied, or
    # the build would stage it again every time.
    file(TOUCH "${stamp}")
    return()
  endif()
endif()

file(REMOVE_RECURSE "${DEST}/node_modules")
set(installed "")
if(EXISTS "${SRC}/node_modules/.lockfile.sha256")
  file(READ "${SRC}/node_modules/.lockfile.sha256" installed)
  string(STRIP "${installed}" installed)
endif()
if(installed STREQUAL want)
  file(COPY "${SRC}/node_modules" DESTINATION "${DEST}")
else()
  find_program(NPM npm)
  if(NOT NPM)
    message(WARNING "DWG reading needs Node.js and npm to install its helper: run scripts/deps.sh")
    return()
  endif()
  execute_process(COMMAND "${NPM}" ci --no-audit --no-fund --ignore-scripts --loglevel=error
    WORKING_DIRECTORY "${DEST}" RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE_RECURSE "${DEST}/node_modules")
    message(WARNING "The DWG helper's library could not be installed (npm ci failed): run scripts/deps.sh")
    return()
  endif()
endif()
file(WRITE "${stamp}" "${want}\n")
