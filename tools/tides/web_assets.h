// The files of the web page and the API's description, built into the program (CMake's
// embed_web.cmake writes their bytes into web_assets.cpp), so the server needs no folder of
// its own and serves the page it was built with.
#pragma once

#include <string_view>

namespace zorval::tides {

struct WebAsset {
  std::string_view path;         // the URL path it is served at: "/", "/app.js"
  std::string_view contentType;  // "text/html; charset=utf-8"
  std::string_view bytes;
};

// The asset served at a path, or null.
const WebAsset* findWebAsset(std::string_view path);

}  // namespace zorval::tides
