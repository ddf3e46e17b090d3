#!/usr/bin/env python3
"""The example playbook on two sites, each a simulated LAN whose computer is the site's jump host.

Usage: two-sites.py SCENARIO NETLAB UNITSIM QUERNET_CLI WORKDIR    (exit 77: skipped)

SCENARIO converge: 100 units on each site; a check run sends nothing and says what would change,
the first run changes both sites and verifies every line, the second changes nothing and sends
no command. deaf: one unit of site B carries out no command; its task fails with its report
and site A completes.

Two netlab LANs, one inside the other: the outer netlab's command is the inner netlab, whose
command is ansible-playbook, so Ansible itself runs in site B's computer namespace and nothing
runs in the machine's own. Each site is an inventory host with ansible_connection local whose
Python interpreter enters that site's computer namespace first (site-python), so its modules
and quernet-cli run on the site's segment as on a jump host reached by SSH, without an SSH
server in every namespace, and one playbook run covers both sites as it would in a plant.
Entering a namespace by name needs netlab's root mode (ip netns); in its user mode the test is
skipped.
"""

import json
import os
import re
import subprocess
import sys
import time

EXIT_SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
PLAYBOOK = os.path.join(REPO, "ansible", "examples", "site.yml")
UNITS_PER_SITE = {"converge": 100, "deaf": 3}
FIRST_ID = {"a": 0x100000, "b": 0x200000}  # unitsim reads --first-id in hex
DEAF_UNIT = "DEAF01"


def counted_ids(site, count):
    """The IDs unitsim gives its --count units."""
    return ["%06X" % (FIRST_ID[site] + i) for i in range(count)]


def counted_plan(site, count):
    """Every counted unit moves from 10.200.0.k to 10.200.1.k of its /16."""
    return [
        dict(
            id=unit_id, ip="10.200.1.%d" % (k + 1), netmask="255.255.0.0", gateway="10.200.255.254"
        )
        for k, unit_id in enumerate(counted_ids(site, count))
    ]


def lan_args(site, scenario, log):
    count = UNITS_PER_SITE[scenario]
    args = [
        "--log",
        log,
        "--host",
        "10.0.0.20/24",
        "--count %d --first-id %X" % (count, FIRST_ID[site]),
    ]
    if site == "b" and scenario == "deaf":
        args += ["--host", "10.0.0.40/24", "--units " + os.path.join(HERE, "deaf.units")]
    return args


def outside(scenario, netlab, unitsim, cli, workdir):
    """Builds both LANs, one inside the other, and runs this script again inside them."""
    check = subprocess.run([netlab, "--check"], capture_output=True, text=True)
    if check.returncode != 0 or check.stdout.strip() != "root":
        print("SKIPPED: entering a site's namespace needs netlab's root mode")
        return EXIT_SKIPPED
    os.makedirs(workdir, exist_ok=True)
    prefixes = {"a": "qsa%d" % os.getpid(), "b": "qsb%d" % os.getpid()}
    logs = {site: os.path.join(workdir, "site-%s.log" % site) for site in prefixes}
    command = [sys.executable, os.path.abspath(__file__), "--inside", scenario, cli, workdir]
    for site in ("b", "a"):
        command = (
            [netlab, "--unitsim", unitsim, "--prefix", prefixes[site]]
            + lan_args(site, scenario, logs[site])
            + ["--"]
            + command
        )
    os.environ["QUERNET_SITE_PREFIXES"] = json.dumps(prefixes)
    os.environ["QUERNET_SITE_LOGS"] = json.dumps(logs)
    return subprocess.run(command).returncode


def inventory(scenario, workdir, prefixes):
    """Site a gets its plan as a list, site b as a file on its host."""
    count = UNITS_PER_SITE[scenario]
    hosts = {}
    for site, prefix in prefixes.items():
        hosts["site_" + site] = dict(
            ansible_connection="local",
            ansible_python_interpreter="%s %s-pc" % (os.path.join(HERE, "site-python"), prefix),
            quernet_find_wait=1,
        )
    hosts["site_a"]["quernet_units"] = counted_plan("a", count)
    plan_b = counted_plan("b", count)
    if scenario == "deaf":
        plan_b.append(
            dict(id=DEAF_UNIT, ip="10.0.0.41", netmask="255.255.255.0", gateway="10.0.0.254")
        )
        hosts["site_b"].update(quernet_attempts=1, quernet_verify_timeout=0)
    plan_path = os.path.join(workdir, "site-b-plan.csv")
    with open(plan_path, "w") as plan:
        plan.write("id,ip,netmask,gateway,dhcp\n")
        plan.writelines("%(id)s,%(ip)s,%(netmask)s,%(gateway)s,0\n" % line for line in plan_b)
    hosts["site_b"]["quernet_plan_path"] = plan_path
    path = os.path.join(workdir, "inventory.json")
    with open(path, "w") as out:
        json.dump({"sites": {"hosts": hosts}}, out)
    return path


def ansible_environment(cli, workdir):
    home = os.path.join(workdir, "ansible-home")
    config = os.path.join(workdir, "ansible.cfg")
    open(config, "w").close()
    environment = dict(os.environ)
    environment.update(
        ANSIBLE_CONFIG=config,
        ANSIBLE_HOME=home,
        ANSIBLE_LOCAL_TEMP=os.path.join(home, "tmp"),
        ANSIBLE_REMOTE_TEMP=os.path.join(home, "remote-tmp"),
        ANSIBLE_COLLECTIONS_PATH=os.path.join(REPO, "ansible"),
        ANSIBLE_NOCOLOR="1",
        PATH=os.path.dirname(os.path.abspath(cli)) + os.pathsep + os.environ["PATH"],
    )
    return environment


def commands_heard(log):
    """How many commands the units of a LAN have heard so far."""
    with open(log) as lines:
        return sum(1 for line in lines if json.loads(line).get("event") == "command")


def units_applied(log):
    with open(log) as lines:
        return {
            entry["unit"] for entry in map(json.loads, lines) if entry.get("event") == "applied"
        }


class Run(object):
    """One ansible-playbook run: its output, its recap per host, its time and the commands the
    units heard during it."""

    def __init__(self, name, inventory_path, environment, logs, extra):
        before = {site: commands_heard(log) for site, log in logs.items()}
        start = time.monotonic()
        done = subprocess.run(
            ["ansible-playbook", "-i", inventory_path, PLAYBOOK] + extra,
            env=environment,
            capture_output=True,
            text=True,
        )
        self.seconds = time.monotonic() - start
        self.output = done.stdout + done.stderr
        self.sent = {site: commands_heard(log) - before[site] for site, log in logs.items()}
        self.recap = {
            host: dict((key, int(value)) for key, value in re.findall(r"(\w+)=(\d+)", counts))
            for host, counts in re.findall(r"^(site_\w+)\s+:\s+(.*)$", self.output, re.M)
        }
        self.recap_lines = re.findall(r"^site_\w+\s+:.*$", self.output, re.M)
        print("--- %s (%.1f s)\n%s" % (name, self.seconds, "\n".join(self.recap_lines)))

    def counts(self, host):
        if host not in self.recap:
            raise AssertionError("no recap for %s:\n%s" % (host, self.output))
        return self.recap[host]


class Checker(object):
    def __init__(self):
        self.failures = []

    def expect(self, condition, what, run=None):
        if not condition:
            self.failures.append(what + ("\n" + run.output if run is not None else ""))


def converge(check, inventory_path, environment, logs):
    count = UNITS_PER_SITE["converge"]
    dry = Run("check run", inventory_path, environment, logs, ["--check", "--diff"])
    for site in logs:
        counts = dry.counts("site_" + site)
        check.expect(
            counts["changed"] >= 1 and counts["failed"] == 0, "check run: site %s" % site, dry
        )
        check.expect(
            dry.sent[site] == 0, "check run sent %d commands on site %s" % (dry.sent[site], site)
        )
        first = counted_plan(site, count)[0]
        wanted = "+%s/1: dhcp 0, ip %s, netmask 255.255.0.0, gateway 10.200.255.254" % (
            first["id"],
            first["ip"],
        )
        check.expect(wanted in dry.output, "check run does not show %r" % wanted, dry)

    first = Run("first run", inventory_path, environment, logs, [])
    for site, log in logs.items():
        counts = first.counts("site_" + site)
        check.expect(
            counts["changed"] >= 1 and counts["failed"] == 0, "first run: site %s" % site, first
        )
        check.expect(
            units_applied(log) == set(counted_ids(site, count)),
            "first run: not every unit of site %s took its command" % site,
        )

    second = Run("second run", inventory_path, environment, logs, [])
    for site in logs:
        counts = second.counts("site_" + site)
        check.expect(
            counts["changed"] == 0 and counts["failed"] == 0, "second run: site %s" % site, second
        )
        check.expect(
            second.sent[site] == 0,
            "second run sent %d commands on site %s" % (second.sent[site], site),
        )
    print(
        "two sites of %d units each: first run %.1f s, second run %.1f s"
        % (count, first.seconds, second.seconds)
    )


def deaf(check, inventory_path, environment, logs):
    run = Run("run with a deaf unit", inventory_path, environment, logs, [])
    site_a = run.counts("site_a")
    site_b = run.counts("site_b")
    check.expect(site_a["failed"] == 0 and site_a["changed"] >= 1, "site a did not complete", run)
    check.expect(site_b["failed"] == 1, "site b's plan task did not fail", run)
    report = "%s/1: reports other, the unit reports dhcp 0, ip 10.0.0.40" % DEAF_UNIT
    check.expect(report in run.output, "site b's failure lacks the unit's report %r" % report, run)


def in_own_namespace():
    """Whether this process's network namespace is another than the machine's: where the
    machine's is out of sight, only one that ip netns named counts."""

    def identity(path):
        status = os.stat(path)
        return status.st_dev, status.st_ino

    own = identity("/proc/self/ns/net")
    try:
        return own != identity("/proc/1/ns/net")
    except PermissionError:
        named = [os.path.join("/run/netns", name) for name in os.listdir("/run/netns")]
        return any(own == identity(path) for path in named)


def inside(scenario, cli, workdir):
    if "NETLAB_PREFIX" not in os.environ or not in_own_namespace():
        print("refusing to run ansible-playbook outside a simulated LAN", file=sys.stderr)
        return EXIT_SKIPPED
    prefixes = json.loads(os.environ["QUERNET_SITE_PREFIXES"])
    logs = json.loads(os.environ["QUERNET_SITE_LOGS"])
    inventory_path = inventory(scenario, workdir, prefixes)
    environment = ansible_environment(cli, workdir)
    check = Checker()
    {"converge": converge, "deaf": deaf}[scenario](check, inventory_path, environment, logs)
    for failure in check.failures:
        print("FAILED: " + failure)
    return 1 if check.failures else 0


def main(argv):
    if len(argv) == 4 and argv[0] == "--inside" and argv[1] in UNITS_PER_SITE:
        return inside(*argv[1:])
    if len(argv) == 5 and argv[0] in UNITS_PER_SITE:
        return outside(*argv)
    print(__doc__.splitlines()[2], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
