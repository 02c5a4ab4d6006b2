#pragma once

// Every web page the program opens or names, in one place. They live under
// the documentation domain tuftrun.example until the product has a site of its
// own; nothing here points at another party's domain.
namespace web {

// The product's home page (About: "Visit Tuftrun @ Orvane").
inline constexpr const char* homePage = "https://tuftrun.example/";
// The second site's page about the product (About: "Visit Tuftrun @ Brixel").
inline constexpr const char* secondSitePage = "https://brixel.tuftrun.example/tuftrun/";
// The two articles the driver-slowdown warning points to.
inline constexpr const char* driverSlowdownArticle = "https://tuftrun.example/articles/driver-slowdown";
inline constexpr const char* driverSlowdownFollowUp = "https://tuftrun.example/articles/driver-slowdown-rename";

} // namespace web
