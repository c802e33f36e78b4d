// web_page.cpp: the page's files, from the header embed_page.cmake generates.
#include <surfkit/web/web_page.h>

#include "web_page_text.inc"

namespace surfkit {

// Hands out the page's embedded texts, the HTML with the token in place of each placeholder, the
// script and style as uncopied views without the closing null.
std::string web_page_html(const std::string& token) {
  static constexpr std::string_view placeholder = "{{TOKEN}}";
  std::string html(page_html, sizeof page_html - 1);
  // Searching resumes past the inserted token, so its own text is never replaced again.
  for (std::size_t at = html.find(placeholder); at != std::string::npos;
       at = html.find(placeholder, at + token.size()))
    html.replace(at, placeholder.size(), token);
  return html;
}

std::string_view web_page_script() { return {page_js, sizeof page_js - 1}; }
std::string_view web_page_style() { return {page_css, sizeof page_css - 1}; }

}  // namespace surfkit
