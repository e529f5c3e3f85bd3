#!/usr/bin/env bash
# The format check passes a well-formatted source and fails one with a single
# misformatted line, in both styles. Usage: check-format-test.sh <repo> <scratch dir>
set -euo pipefail
repo=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/engine-style"
cp "$repo/engine/.clang-format" "$scratch/engine-style/.clang-format"
cp "$repo/.clang-format" "$scratch/.clang-format"

cat > "$scratch/good.cpp" <<'CPP'
namespace qev
{
    int twice (int value)
    {
        if (! (value > 0))
            return 0;
        return value * 2;
    }
}
CPP
sed 's/return value \* 2;/return value*2;/' "$scratch/good.cpp" > "$scratch/bad.cpp"

cat > "$scratch/engine-style/good.cpp" <<'CPP'
int twice(int value) {
  if (!(value > 0)) return 0;
  return value * 2;
}
CPP
sed 's/  return value \* 2;/    return value * 2;/' "$scratch/engine-style/good.cpp" > "$scratch/engine-style/bad.cpp"

status=0
for good in "$scratch/good.cpp" "$scratch/engine-style/good.cpp"; do
  if ! "$repo/tools/check-format.sh" "$good"; then echo "FAIL: $good was refused"; status=1; fi
done
for bad in "$scratch/bad.cpp" "$scratch/engine-style/bad.cpp"; do
  if "$repo/tools/check-format.sh" "$bad" 2>/dev/null; then echo "FAIL: $bad passed"; status=1; fi
done
exit $status
