# -*- coding: utf-8 -*-
# Runs quernet-cli on the managed host with --json and turns what it prints and its exit status
# into a module's result; the one place the modules share.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import tempfile

# quernet-cli's exit statuses that a module tells apart (quernet-cli --help lists them all).
STATUS_OK = 0
STATUS_NO_UNITS = 3
STATUS_REPORTS_OTHER = 7
STATUS_NOT_SEEN_AGAIN = 8
STATUS_FEWER_THAN_EXPECTED = 12
STATUS_WORDS = {
    1: "network failure",
    2: "usage",
    3: "no units",
    4: "not found",
    5: "ambiguous",
    6: "bad plan",
    7: "reports other",
    8: "not seen again",
    9: "in use",
    10: "unreachable",
    11: "no answer on port",
    12: "fewer than expected",
    13: "record failed",
}

# What quernet-cli prints is read as untrusted text: a line longer than this is no result.
MAX_LINE_LEN = 1 << 20

# The options every module takes to run quernet-cli.
CLI_ARGUMENT_SPEC = dict(cli=dict(type="str", default="quernet-cli"))

# The options of the delivery of a plan, shared by unit and plan.
DELIVERY_ARGUMENT_SPEC = dict(
    force=dict(type="list", elements="str", default=[]),
    verify_timeout=dict(type="float"),
    attempts=dict(type="int"),
)

# One unit interface's desired configuration, as unit takes it and plan's units list holds it.
LINE_ARGUMENT_SPEC = dict(
    id=dict(type="str", required=True),
    second_interface=dict(type="bool", default=False),
    dhcp=dict(type="bool"),
    ip=dict(type="str"),
    netmask=dict(type="str"),
    gateway=dict(type="str"),
)

PLAN_HEADER = ["id", "dhcp", "ip", "netmask", "gateway", "idx"]
# quernet-cli's plan reader takes a spreadsheet's text mark (') off a cell that starts so.
FORMULA_STARTS = "=+-@'"


class CliError(Exception):
    """quernet-cli ended with a status that is the task's failure, or printed no JSON."""

    def __init__(self, msg, rc, results=None, stderr=""):
        super(CliError, self).__init__(msg)
        self.msg = msg
        self.rc = rc
        self.results = results or []
        self.stderr = stderr

    def fail(self, module, **result):
        """Ends the task: changed still when a command went out before the failure."""
        result.update(
            changed=sent_any(self.results),
            rc=self.rc,
            status=STATUS_WORDS.get(self.rc, "unknown"),
            stderr=self.stderr,
        )
        result.setdefault("results", self.results)
        module.fail_json(msg=self.msg, **result)


def sent_any(lines):
    """Whether a command went to any line of a delivery."""
    return any(line.get("attempts", 0) > 0 for line in lines)


def line_problem(line):
    """Why a unit interface's desired configuration cannot be a plan line; None when it can."""
    addresses = [key for key in ("ip", "netmask", "gateway") if line.get(key)]
    if line.get("dhcp"):
        if addresses:
            return "%s: dhcp excludes %s" % (line["id"], ", ".join(addresses))
        return None
    if not line.get("ip") or not line.get("netmask"):
        return "%s: give dhcp: true, or ip and netmask" % line["id"]
    return None


def csv_cell(text):
    """A cell as quernet-cli's plan reader takes it back to exactly this text."""
    cell = "".join(
        "\\x%02X" % ord(c) if c == "\\" or ord(c) < 0x20 or ord(c) == 0x7F else c for c in text
    )
    formula = len(cell) > 1 and cell[0] in FORMULA_STARTS
    if formula:
        cell = "'" + cell
    if not formula and not any(c in cell for c in ',;"') and cell == cell.strip(" "):
        return cell
    return '"' + cell.replace('"', '""') + '"'


def plan_text(lines):
    """The CSV plan of the desired unit interfaces, one line each."""
    rows = [PLAN_HEADER]
    for line in lines:
        dhcp = bool(line.get("dhcp"))
        rows.append(
            [
                line["id"],
                "1" if dhcp else "0",
                "" if dhcp else line.get("ip") or "",
                "" if dhcp else line.get("netmask") or "",
                "" if dhcp else line.get("gateway") or "",
                "2" if line.get("second_interface") else "1",
            ]
        )
    return "".join(",".join(csv_cell(cell) for cell in row) + "\n" for row in rows)


def json_lines(text):
    """Each line of quernet-cli's output as a JSON object; ValueError when one is not."""
    objects = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip():
            continue
        if len(line) > MAX_LINE_LEN:
            raise ValueError("line %d is longer than %d characters" % (number, MAX_LINE_LEN))
        value = json.loads(line)
        if not isinstance(value, dict):
            raise ValueError("line %d is no JSON object" % number)
        objects.append(value)
    return objects


def run_cli(module, args):
    """quernet-cli's status, its JSON objects and its standard error. Run without a shell: an
    option's value is one argument whatever it holds."""
    command = [module.params["cli"]] + args
    rc, out, err = module.run_command(command, use_unsafe_shell=False)
    try:
        return rc, json_lines(out), err
    except ValueError as error:
        raise CliError("quernet-cli printed no JSON Lines: %s" % error, rc, stderr=err)


def last_words(err):
    """The last line quernet-cli wrote to standard error: its reason for the status."""
    lines = [line for line in err.splitlines() if line.strip()]
    return lines[-1] if lines else "quernet-cli gave no reason"


def find_units(module, interfaces=None, wait=None, expect=None):
    """The unit interfaces that answer a find, as find --json writes them."""
    args = ["find", "--json"]
    for interface in interfaces or []:
        args += ["--interface", interface]
    if wait is not None:
        args += ["--wait", str(wait)]
    if expect is not None:
        args += ["--expect", str(expect)]
    rc, units, err = run_cli(module, args)
    if rc == STATUS_OK or (rc == STATUS_NO_UNITS and expect is None):
        return units
    raise CliError(last_words(err), rc, results=units, stderr=err)


def configuration_text(configuration):
    """A unit interface's configuration in a line of a diff."""
    if not configuration:
        return "not found"
    if configuration.get("dhcp"):
        return "dhcp 1"
    words = ["dhcp 0"] if configuration.get("dhcp") is False else []
    for key in ("ip", "netmask", "gateway"):
        if configuration.get(key) is not None:
            words.append("%s %s" % (key, configuration[key]))
    return ", ".join(words)


def plan_diff(lines):
    """What each unit of a dry run reports and what the plan wants, for diff mode."""

    def text(key):
        return "".join(
            "%s/%s: %s\n" % (line.get("id"), line.get("idx"), configuration_text(line.get(key)))
            for line in lines
        )

    return dict(before=text("reports"), after=text("planned"))


class PlanRun(object):
    """apply of one plan file: a dry run in check mode (and first, for diff mode), else a
    delivery whose lines are verified."""

    def __init__(self, module, plan_path):
        self.module = module
        self.plan_path = plan_path

    def delivery_args(self):
        params = self.module.params
        args = []
        if params.get("verify_timeout") is not None:
            args += ["--verify-timeout", str(params["verify_timeout"])]
        if params.get("attempts") is not None:
            args += ["--attempts", str(params["attempts"])]
        for rule in params.get("force") or []:
            args += ["--force", rule]
        return args

    def dry_run(self):
        rc, lines, err = run_cli(
            self.module,
            ["apply", "--json", "--dry-run"] + self.delivery_args() + ["--", self.plan_path],
        )
        if rc != STATUS_OK:
            raise CliError(last_words(err), rc, results=lines, stderr=err)
        return lines

    def deliver(self):
        rc, objects, err = run_cli(
            self.module, ["apply", "--json"] + self.delivery_args() + ["--", self.plan_path]
        )
        lines = [line for line in objects if "summary" not in line]
        summaries = [line["summary"] for line in objects if "summary" in line]
        if rc in (STATUS_REPORTS_OTHER, STATUS_NOT_SEEN_AGAIN):
            raise CliError(
                not_verified_text(lines) or last_words(err), rc, results=lines, stderr=err
            )
        if rc != STATUS_OK:
            raise CliError(last_words(err), rc, results=lines, stderr=err)
        return lines, summaries[-1] if summaries else {}

    def result(self):
        """The module's result; raises CliError for a failed task."""
        if self.module.check_mode:
            lines = self.dry_run()
            result = dict(
                changed=any(line.get("result") == "to send" for line in lines), results=lines
            )
            if self.module._diff:
                result["diff"] = plan_diff(lines)
            return result
        before = self.dry_run() if self.module._diff else None
        lines, summary = self.deliver()
        result = dict(changed=sent_any(lines), results=lines, summary=summary)
        if before is not None:
            result["diff"] = plan_diff(before)
        return result


def not_verified_text(lines):
    """The lines that were sent and not verified, each with what its unit reports."""
    texts = [
        "%s/%s: %s, the unit reports %s"
        % (
            line.get("id"),
            line.get("idx"),
            line.get("result"),
            configuration_text(line.get("reported")),
        )
        for line in lines
        if line.get("result") in ("reports other", "not seen")
    ]
    return "not verified: " + "; ".join(texts) if texts else ""


def run_plan_lines(module, lines):
    """PlanRun of the desired unit interfaces, written to a private plan file for the run."""
    for line in lines:
        problem = line_problem(line)
        if problem:
            module.fail_json(msg=problem)
    handle, path = tempfile.mkstemp(prefix="quernet-plan-", suffix=".csv")
    try:
        with os.fdopen(handle, "w") as plan_file:
            plan_file.write(plan_text(lines))
        return PlanRun(module, path).result()
    finally:
        os.unlink(path)
