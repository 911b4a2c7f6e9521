# Writes files.json beside the page: every file of the page with its size and SHA-256, and the
# build's name, made from them all. The page counts its loading line against the sizes (a
# compressed answer does not say how long the file is) and checks each download against its
# digest; the service worker keeps one offline copy per build and fetches only what changed.
# cmake -DWEB_OUT=<folder of the page> -P FileList.cmake
set(names index.html page.js manifest.webmanifest icon.svg kelvarro.js kelvarro.wasm kelvarro.data)
set(entries "")
set(digests "")
foreach(name ${names})
  file(SIZE ${WEB_OUT}/${name} bytes)
  file(SHA256 ${WEB_OUT}/${name} digest)
  list(APPEND entries "    \"${name}\": { \"size\": ${bytes}, \"sha256\": \"${digest}\" }")
  string(APPEND digests "${name} ${digest}\n")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 build)
list(JOIN entries ",\n" files)
file(WRITE ${WEB_OUT}/files.json.new "{\n  \"build\": \"${build}\",\n  \"files\": {\n${files}\n  }\n}\n")
# The same list keeps its file as it was, so that nothing downstream sees a change.
file(COPY_FILE ${WEB_OUT}/files.json.new ${WEB_OUT}/files.json ONLY_IF_DIFFERENT)
file(REMOVE ${WEB_OUT}/files.json.new)
