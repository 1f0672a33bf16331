#ifndef ROCKJAW_DESKTOP_STANDARDFILES_H
#define ROCKJAW_DESKTOP_STANDARDFILES_H

// Opens each of standard input, output and error that is closed on
// /dev/null. Started as `rockjaw 2>&-`, the next file opened (the X
// connection) would take descriptor 2 and every message would go into it.
// Call first, before any library opens a file.
void OpenClosedStandardFiles();

#endif
