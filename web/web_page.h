// web_page.h: the served page's three files, built into the library.
#ifndef SURFKIT_WEB_WEB_PAGE_H
#define SURFKIT_WEB_WEB_PAGE_H

#include <string>
#include <string_view>

namespace surfkit {

// The page's HTML, its script's and style sheet's addresses carrying token.
std::string web_page_html(const std::string& token);
std::string_view web_page_script();
std::string_view web_page_style();

}  // namespace surfkit

#endif
