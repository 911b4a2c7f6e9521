# Writes files.json beside the page: the size of each file the page downloads, which its loading
# line counts against (a compressed answer does not say how long the file is).
# cmake -DWEB_OUT=<folder of the page> -P FileSizes.cmake
set(json "{")
set(separator "")
foreach(name kelvarro.js kelvarro.wasm kelvarro.data)
  file(SIZE ${WEB_OUT}/${name} bytes)
  string(APPEND json "${separator}\"${name}\": ${bytes}")
  set(separator ", ")
endforeach()
file(WRITE ${WEB_OUT}/files.json "${json}}\n")
