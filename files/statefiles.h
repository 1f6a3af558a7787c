#pragma once
// The names of the program's files, in one place. The three state files live in the state
// folder (statefolder.h); help.html always sits in the application folder.
namespace files {

// The address the service pane opens at start; every start rewrites it with the service
// home address.
inline constexpr char kStartAddressFile[] = "setInit.txt";
// The site-browser homepage, exactly as typed.
inline constexpr char kHomepageFile[] = "setHomepage.txt";
// The stored user name and password, scrambled.
inline constexpr char kCredentialsFile[] = "pd1.txt";
// What Help opens, through the desktop.
inline constexpr char kHelpFile[] = "help.html";

}
