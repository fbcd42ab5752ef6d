// The pages behind the assist menu. They ship with the program, in help/ beside it, so they
// open without a network; the project's web addresses are written in those pages.
#pragma once

namespace qm {

inline constexpr char kUserGuidePage[] = "help/index.html";
inline constexpr char kFaqPage[] = "help/faq.html";
inline constexpr char kAboutPage[] = "help/about.html";
inline constexpr char kSupportPage[] = "help/support.html";

}  // namespace qm
