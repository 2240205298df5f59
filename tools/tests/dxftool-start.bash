# What the dxftool chains start with (sourced, the tool as $1): dxftool and
# projecttool beside it, the test data, and a scratch folder that goes at
# exit and serves as the runtime folder.
set -u
dxftool=$1
projecttool=$(dirname "$dxftool")/projecttool
data=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/data" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=$tmp
