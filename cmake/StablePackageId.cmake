# Run after linking (cmake -DJS=... -DDATA=... -P StablePackageId.cmake):
# emscripten's file packager writes a random id for the data package into
# the program's JavaScript, which only its optional browser-side cache of
# the package reads. An id derived from the data instead makes the same
# sources give the same files, build after build.
file(READ "${JS}" script)
string(REGEX MATCH "\"package_uuid\": *\"[0-9a-fA-F-]+\"" found "${script}")
if(NOT found)
  message(FATAL_ERROR "no package id in ${JS}: has emscripten's file packager changed?")
endif()
file(SHA256 "${DATA}" digest)
# Any fixed namespace will do; this is the one RFC 4122 gives for URLs.
string(UUID id NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "${digest}" TYPE SHA1)
string(REPLACE "${found}" "\"package_uuid\": \"${id}\"" script "${script}")
file(WRITE "${JS}" "${script}")
