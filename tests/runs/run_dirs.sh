# Small generated run directories and what a run leaves behind in them, for the
# end-to-end tests of this folder (sourced, not run).

# ship_series FIRST_DAY RECORDS STEP_MINUTES: one record a step apart; every
# 37th record carries the missing mark in one of its value columns.
ship_series() {
  awk -v first="$1" -v records="$2" -v step="$3" 'BEGIN {
    for (i = 0; i < records; i++) {
      t = first + i * step / 1440
      v3 = 14 + (i % 17) / 10; v4 = 35 + (i % 11) / 100; v5 = 10 + (i % 23) / 4
      if (i % 37 == 36) { if (i % 3 == 0) v3 = 999.9; else if (i % 3 == 1) v4 = 999.9; else v5 = 999.9 }
      printf "%.6f %.6f %.3f %.3f %.2f\n", t, t + 0.00002, v3, v4, v5
    }
  }'
}

# event_times DAY EVENTS FIRST_MINUTE STEP_MINUTES: tags 1 to 9 in turn.
event_times() {
  awk -v day="$1" -v events="$2" -v first="$3" -v step="$4" 'BEGIN {
    for (i = 0; i < events; i++) {
      m = first + i * step; s = (i * 23) % 60
      printf "%d 0 %d %d %d %d\n", i % 9 + 1, day + int(m / 1440), int(m % 1440 / 60), m % 60, s
    }
  }'
}

crlf() { sed 's/$/\r/'; }

# make_run_dir DIR CASE: a run directory for one of the cases below, each
# ending differently (a full run, no events, a quiet stop, a diagnostic).
run_cases=(plain crlf unordered commas no_events quiet_stop syntax_error no_config)
make_run_dir() {
  local dir=$1
  mkdir -p "$dir"
  case $2 in
    plain)
      printf 'plain run\n1\nship.dat\n' >"$dir/mom.inp"
      event_times 201 40 240 13 >"$dir/times001.dat"
      ship_series 201.25 300 1 >"$dir/ship.dat"
      ;;
    crlf)
      printf 'line ends CR LF\n2\ndata/cruise.dat\n' | crlf >"$dir/mom.inp"
      mkdir "$dir/data"
      event_times 88 25 600 7 | crlf >"$dir/times002.dat"
      ship_series 88.4 200 2 | crlf >"$dir/data/cruise.dat"
      ;;
    unordered)
      printf 'series out of time order, events over two days\n3\nship.dat\n' >"$dir/mom.inp"
      event_times 150 60 1200 9 >"$dir/times003.dat"
      ship_series 150.8 400 1 | sort -r >"$dir/ship.dat"
      ;;
    commas)
      printf 'commas and null values\n 4 , 5\nship.dat\n' >"$dir/mom.inp"
      event_times 10 12 60 30 | tr ' ' ',' >"$dir/times004.dat"
      printf '3,0,,5,0,0\n' >>"$dir/times004.dat"
      ship_series 10.02 100 5 | tr ' ' ',' | sed '10s/,[^,]*$/,/; 20s/^[^,]*,/,/' >"$dir/ship.dat"
      ;;
    no_events)
      # No event file: it is created empty and the earlier result stays.
      printf 'no events\n5\nship.dat\n' >"$dir/mom.inp"
      ship_series 1 50 1 >"$dir/ship.dat"
      printf 'result of an earlier run\r\n' >"$dir/shipcr005.dat"
      ;;
    quiet_stop)
      printf 'ship file in a missing folder\n6\nmissing/ship.dat\n' >"$dir/mom.inp"
      event_times 1 5 0 10 >"$dir/times006.dat"
      printf 'result of an earlier run\r\n' >"$dir/shipcr006.dat"
      ;;
    syntax_error)
      printf 'letter O for a zero on line 50\n7\nship.dat\n' >"$dir/mom.inp"
      event_times 201 10 300 20 >"$dir/times007.dat"
      ship_series 201.25 100 1 | sed '50s/ 35\./ 3O./' >"$dir/ship.dat"
      ;;
    no_config)
      event_times 1 3 0 10 >"$dir/times001.dat"
      ;;
    *)
      echo "make_run_dir: no case $2" >&2
      return 1
      ;;
  esac
}

# Standard error of a run with the code addresses of its traceback blanked
# out: they move from run to run with the load address.
mask_addresses() { sed -E 's/^(.{17}  )[0-9A-F]{8}(  )/\1XXXXXXXX\2/'; }
