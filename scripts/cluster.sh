# A one-node Slurm cluster (munged, slurmctld, slurmd) and an sshd on
# 127.0.0.1, started as root from a temporary folder with generated keys and
# settings, on ports of their own, and stopped by process id (sourced by
# scripts/test-cluster and scripts/time-many-runs, not run).
#
#   cluster_begin FOLDER   the folder (empty, private) for keys, state, logs;
#                          sets the EXIT trap that stops everything
#   start_slurm            exports SLURM_CONF; the node is idle on return
#   start_sshd             hosts node1 and node2 (both this machine) for
#                          ssh -F "$cluster/ssh/config"; exports PARALLEL_SSH
#   queue_empty            whether no job is queued or running
#
# The EXIT trap cancels the jobs left on this cluster, stops every daemon
# started here (SIGTERM, then SIGKILL after 10 s), fails if a process named
# after the folder is still running, shows the logs on failure and removes
# the folder.

cluster=""
cluster_daemons=()   # "name pid" of every daemon started here
cluster_made_run_sshd=0

cluster_begin() {
  cluster=$1
  trap cluster_end EXIT
  trap 'exit 130' INT TERM
}

cluster_end() {
  local status=$? entry name pid waited i left log
  set +e
  # Jobs still queued or running (this cluster's only) go first, so that no
  # job step outlives its daemon.
  if [ -n "${SLURM_CONF:-}" ] && [ -f "$SLURM_CONF" ] && ! queue_empty; then
    scancel $(squeue -h -o %A 2>/dev/null) 2>/dev/null
    for ((waited = 0; waited < 100; waited++)); do queue_empty && break; sleep 0.1; done
  fi
  for ((i = ${#cluster_daemons[@]} - 1; i >= 0; i--)); do
    read -r name pid <<<"${cluster_daemons[i]}"
    kill "$pid" 2>/dev/null
    for ((waited = 0; waited < 100; waited++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "cluster: $name ($pid) did not stop on SIGTERM: killed"
      kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
  done
  ((cluster_made_run_sshd == 0)) || rmdir /run/sshd 2>/dev/null
  left=$(ps -eo pid=,args= | grep -F "$cluster" | grep -v -e grep -e "ps -eo" || true)
  if [ -n "$left" ]; then
    echo "cluster: FAILED: still running after the daemons were stopped:"
    echo "$left"
    status=1
  fi
  if ((status != 0)); then
    for log in "$cluster"/*.log; do
      [ -f "$log" ] || continue
      echo "== last lines of $log"
      tail -n 15 "$log"
    done
  fi
  rm -rf "$cluster"
  exit "$status"
}

# start_daemon NAME COMMAND...: in the background, logging to NAME.log.
start_daemon() {
  local name=$1
  shift
  "$@" >>"$cluster/$name.log" 2>&1 &
  cluster_daemons+=("$name $!")
}

# A TCP port on 127.0.0.1 nothing listens on.
free_port() {
  local port
  for (( ; ; )); do
    port=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

# wait_for WHAT SECONDS COMMAND...: until the command succeeds; fails
# saying WHAT after SECONDS.
wait_for() {
  local what=$1 seconds=$2 tries
  shift 2
  for ((tries = 0; tries < seconds * 10; tries++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "cluster: FAILED: $what within $seconds s"
  return 1
}

queue_empty() { [ -z "$(squeue -h -o %A)" ]; }

cluster_node_idle() { [ "$(sinfo -h -n "$(hostname -s)" -o %T)" = idle ]; }

start_slurm() {
  local host socket ctld_port slurmd_port
  host=$(hostname -s)
  mkdir -m 700 "$cluster/munge" "$cluster/state" "$cluster/spool"
  dd if=/dev/urandom of="$cluster/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$cluster/munge/munge.key"
  socket=$cluster/munge/munge.socket
  start_daemon munged munged --foreground --force --key-file="$cluster/munge/munge.key" --socket="$socket" \
    --pid-file="$cluster/munge/munged.pid" --log-file="$cluster/munged.log" --seed-file="$cluster/munge/seed"
  wait_for "munged answers" 20 test -S "$socket"

  ctld_port=$(free_port)
  slurmd_port=$(free_port)
  export SLURM_CONF=$cluster/slurm.conf
  # This host's name, processors and memory as slurmd finds them.
  cat >"$SLURM_CONF" <<EOF
ClusterName=shipmatch
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
SchedulerParameters=sched_min_interval=0,batch_sched_delay=0
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
$(slurmd -C | head -n 1) NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=shipmatch Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
  start_daemon slurmctld slurmctld -D -i -f "$SLURM_CONF"
  wait_for "slurmctld answers" 60 scontrol ping
  start_daemon slurmd slurmd -D -f "$SLURM_CONF"
  wait_for "the node is idle" 60 cluster_node_idle
}

start_sshd() {
  local ssh_dir=$cluster/ssh port
  mkdir -m 700 "$ssh_dir"
  ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$ssh_dir/user_key"
  cp "$ssh_dir/user_key.pub" "$ssh_dir/authorized_keys"
  port=$(free_port)
  cat >"$ssh_dir/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $ssh_dir/host_key
PidFile none
AuthorizedKeysFile $ssh_dir/authorized_keys
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
StrictModes no
EOF
  # Two names for this machine, to stand for two hosts.
  cat >"$ssh_dir/config" <<EOF
Host node1 node2
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $ssh_dir/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $ssh_dir/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
EOF
  echo "[127.0.0.1]:$port $(cat "$ssh_dir/host_key.pub")" >"$ssh_dir/known_hosts"
  [ -d /run/sshd ] || { mkdir -m 755 /run/sshd && cluster_made_run_sshd=1; }
  start_daemon sshd /usr/sbin/sshd -D -e -f "$ssh_dir/sshd_config"
  export PARALLEL_SSH="ssh -F $ssh_dir/config"
  wait_for "sshd lets this user in" 20 $PARALLEL_SSH node1 true
}
