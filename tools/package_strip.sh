#!/bin/sh
# The strip of the Debian packages (CMAKE_STRIP of tools/build_package.sh): as Debian's dh_strip
# strips a program, without the symbols nor the compiler's .comment and .note sections.
exec strip --remove-section=.comment --remove-section=.note --strip-unneeded "$@"
