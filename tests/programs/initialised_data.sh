#!/bin/sh
# initialised_data.sh: fails when a program's initialised data (the "data" column
# of size's Berkeley format) is larger than a limit.
#   initialised_data.sh <size> <program> <limit-bytes>
set -u
figures=$("$1" "$2" | awk 'NR == 2 { print $2 }') || exit 1
[ -n "$figures" ] || { echo "cannot read the sizes of $2"; exit 1; }
echo "$2: $figures bytes of initialised data (limit $3)"
[ "$figures" -le "$3" ]
