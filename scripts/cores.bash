# Sourced by the test scripts: every test process that crashes leaves a core
# file, and its backtrace is printed with the failure, so that a crash seen
# once can be explained from the output alone.
#
# The kernel writes a core into the crashing process's working folder when
# kernel.core_pattern is a plain name ("core", the kernel's default). Test
# programs are started in folders of their own, which are searched
# afterwards: tests/support/run_test.sh for what CTest starts, the e2e
# scripts' common.bash for the show they start.

# The core size limit raised, for this shell and what it starts.
enable_cores() {
  ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)" 2>/dev/null || true
}

# Whether cores land in the crashing process's working folder.
cores_land_in_working_folder() {
  local pattern
  pattern=$(cat /proc/sys/kernel/core_pattern 2>/dev/null) || return 1
  [[ -n "$pattern" && "$pattern" != "|"* && "$pattern" != /* ]]
}

core_pattern_before=""

# claim_core_pattern: where the system hands cores to a program (systemd's
# or apport's) or writes them to a folder of its own, sets the kernel's
# default for the test run when allowed (as root on a machine of its own,
# as in CI); release_core_pattern puts the system's setting back. Says so
# when neither is possible: crashes are then still reported, without
# backtraces.
claim_core_pattern() {
  cores_land_in_working_folder && return 0
  local pattern
  pattern=$(cat /proc/sys/kernel/core_pattern 2>/dev/null || echo "(unreadable)")
  if [[ -w /proc/sys/kernel/core_pattern ]] && echo core >/proc/sys/kernel/core_pattern 2>/dev/null &&
    cores_land_in_working_folder; then
    core_pattern_before=$pattern
    echo "cores: kernel.core_pattern set to 'core' for the tests (was '$pattern')"
    return 0
  fi
  echo "cores: kernel.core_pattern is '$pattern' and cannot be changed here:" \
    "a crashing test is reported without a core or backtrace" >&2
}

release_core_pattern() {
  if [[ -n "$core_pattern_before" ]]; then
    echo "$core_pattern_before" >/proc/sys/kernel/core_pattern 2>/dev/null || true
    core_pattern_before=""
  fi
}

# is_core FILE: an ELF file of type ET_CORE.
is_core() {
  local head
  head=$(od -An -tx1 -N18 "$1" 2>/dev/null | tr -d ' \n')
  # Bytes 16 and 17 hold the type, 4, in either byte order.
  [[ "${head:0:8}" == 7f454c46 && ("${head:32:4}" == 0400 || "${head:32:4}" == 0004) ]]
}

# core_program CORE: the path of the program that left the core (its first
# mapping, which the kernel notes with the full path).
core_program() {
  env -u LD_PRELOAD gdb -batch -nx -q -c "$1" -ex 'info proc mappings' 2>/dev/null |
    awk '/Start Addr/ { table = 1; next } table && $5 ~ /^\// { $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print; exit }'
}

# print_backtrace CORE: every thread's stack in the core, from gdb.
print_backtrace() {
  local core=$1 program
  if ! command -v gdb >/dev/null; then
    echo "cores: gdb is not installed, no backtrace (scripts/install-deps.sh test installs it)"
    return
  fi
  program=$(core_program "$core")
  echo "=== backtrace of ${program:-an unknown program} from $core"
  # debuginfod would go to the network for symbols; the libraries' own
  # symbol tables name enough.
  # (gdb's complaint about the size of the cores' extended register notes
  # says nothing about the stacks, and comes once a thread.)
  env -u LD_PRELOAD gdb -batch -nx -q -iex 'set debuginfod enabled off' -ex 'set pagination off' \
    -ex 'thread apply all bt' ${program:+"$program"} "$core" 2>&1 |
    sed -e 's/warning: Section `[^'"'"']*'"'"' in core file too small\.//' | grep -v '^$'
  echo "=== end of backtrace"
}

# report_cores FOLDER KEEP_FOLDER: every core under FOLDER is moved to
# KEEP_FOLDER and its backtrace printed. Status 1 when there was one.
report_cores() {
  local folder=$1 keep=$2 file kept found=0
  [[ -d "$folder" ]] || return 0
  while IFS= read -r -d '' file; do
    is_core "$file" || continue
    found=1
    mkdir -p "$keep"
    kept=$(mktemp "$keep/$(basename "$file").XXXXXX")
    mv -f "$file" "$kept"
    echo "cores: a process crashed; its core is kept in $kept"
    print_backtrace "$kept"
  done < <(find "$folder" -type f -print0 2>/dev/null)
  ((found == 0))
}
