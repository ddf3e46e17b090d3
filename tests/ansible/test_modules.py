# The modules of quernet.units with quernet-cli replaced by fake-quernet-cli: what they give it
# and what they make of its answers.

import json
import os
import re
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "ansible"))

from ansible.module_utils import basic  # noqa: E402
from ansible_collections.quernet.units.plugins.module_utils import quernet_cli  # noqa: E402
from ansible_collections.quernet.units.plugins.modules import plan, unit, units_info  # noqa: E402

FAKE_CLI = os.path.join(HERE, "fake-quernet-cli")
HEADER = "id,dhcp,ip,netmask,gateway,idx\n"
REPORTED = {
    "id": "0A1B2C",
    "dhcp": False,
    "ip": "10.0.0.10",
    "netmask": "255.255.255.0",
    "gateway": "10.0.0.254",
}
FIXED = {"id": "0A1B2C", "ip": "10.0.0.11", "netmask": "255.255.255.0", "gateway": "10.0.0.254"}


class Cli(object):
    """The fake's answers and what it was called with."""

    def __init__(self, directory):
        self.directory = str(directory)

    def answer(self, **answers):
        with open(os.path.join(self.directory, "answers.json"), "w") as out:
            json.dump(answers, out)

    def calls(self):
        path = os.path.join(self.directory, "calls.jsonl")
        if not os.path.exists(path):
            return []
        with open(path) as lines:
            return [json.loads(line) for line in lines]


@pytest.fixture
def cli(tmp_path, monkeypatch):
    monkeypatch.setenv("FAKE_QUERNET_CLI_DIR", str(tmp_path))
    fake = Cli(tmp_path)
    fake.answer()
    return fake


def run(module, args, check_mode=False, diff=False, capsys=None):
    """The module's result, as Ansible would read it from its output."""
    args = dict(args, cli=FAKE_CLI, _ansible_check_mode=check_mode, _ansible_diff=diff)
    basic._ANSIBLE_ARGS = json.dumps({"ANSIBLE_MODULE_ARGS": args}).encode()
    with pytest.raises(SystemExit):
        module.main()
    return json.loads(capsys.readouterr().out)


def applied(id_, state="verified", attempts=1, line=2):
    return {
        "line": line,
        "id": id_,
        "idx": "1",
        "result": state,
        "attempts": attempts,
        "reported": REPORTED,
    }


SUMMARY = {"summary": {"verified": 1, "unchanged": 0, "not_verified": 0, "not_sent": 0}}


# --- what the modules give quernet-cli ---------------------------------------------------------

PLAN_LINES = [
    pytest.param(dict(id="3C4D5E", dhcp=True), "3C4D5E,1,,,,1\n", id="dhcp_has_no_addresses"),
    pytest.param(FIXED, "0A1B2C,0,10.0.0.11,255.255.255.0,10.0.0.254,1\n", id="fixed_addresses"),
    pytest.param(
        dict(id="0A1B2C", second_interface=True, ip="10.0.1.10", netmask="255.255.255.0"),
        "0A1B2C,0,10.0.1.10,255.255.255.0,,2\n",
        id="second_interface_is_idx_2",
    ),
    pytest.param(dict(id="A,B", dhcp=True), '"A,B",1,,,,1\n', id="separator_in_id_is_quoted"),
    pytest.param(
        dict(id="=1+2", dhcp=True), '"\'=1+2",1,,,,1\n', id="formula_start_gets_text_mark"
    ),
    pytest.param(
        dict(id="A\\B\n", dhcp=True), "A\\x5CB\\x0A,1,,,,1\n", id="backslash_and_control_escaped"
    ),
]


@pytest.mark.parametrize("args,line", PLAN_LINES)
def test_unit_writes_one_line_plan(cli, capsys, args, line):
    cli.answer(apply={"lines": [applied(args["id"])]})
    run(unit, args, capsys=capsys)
    (call,) = cli.calls()
    assert call["plan"] == HEADER + line


def test_plan_units_become_lines_in_order(cli, capsys):
    cli.answer(apply={"lines": [applied("0A1B2C"), applied("3C4D5E", line=3)]})
    run(plan, {"units": [FIXED, dict(id="3C4D5E", dhcp=True)]}, capsys=capsys)
    (call,) = cli.calls()
    assert call["plan"] == HEADER + "0A1B2C,0,10.0.0.11,255.255.255.0,10.0.0.254,1\n3C4D5E,1,,,,1\n"


def test_delivery_options_reach_apply_before_the_plan(cli, capsys):
    cli.answer(apply={"lines": [applied("0A1B2C")]})
    run(
        unit,
        dict(FIXED, force=["netmask", "address-in-use"], verify_timeout=2.5, attempts=3),
        capsys=capsys,
    )
    (call,) = cli.calls()
    args = call["args"]
    assert args[:2] == ["apply", "--json"] and args[-2] == "--"
    assert args[2:-2] == [
        "--verify-timeout",
        "2.5",
        "--attempts",
        "3",
        "--force",
        "netmask",
        "--force",
        "address-in-use",
    ]


def test_plan_path_is_given_as_it_is(cli, capsys, tmp_path):
    path = tmp_path / "-hall 3.csv"
    path.write_text(HEADER + "3C4D5E,1,,,,1\n")
    cli.answer(apply={"lines": [applied("3C4D5E")]})
    run(plan, {"path": str(path)}, capsys=capsys)
    assert cli.calls()[0]["args"][-2:] == ["--", str(path)]


ARGUMENT_ERRORS = [
    pytest.param(
        unit, dict(id="3C4D5E", dhcp=True, ip="10.0.0.5"), "dhcp excludes ip", id="dhcp_with_ip"
    ),
    pytest.param(
        unit,
        dict(id="3C4D5E", ip="10.0.0.5"),
        "give dhcp: true, or ip and netmask",
        id="ip_without_netmask",
    ),
    pytest.param(
        unit,
        dict(id="3C4D5E", dhcp=False),
        "give dhcp: true, or ip and netmask",
        id="dhcp_off_no_addresses",
    ),
    pytest.param(plan, {}, "one of the following is required: path, units", id="plan_without_plan"),
    pytest.param(
        plan, dict(path="/p.csv", units=[FIXED]), "mutually exclusive", id="plan_path_and_units"
    ),
    pytest.param(
        plan,
        dict(units=[FIXED, dict(id="X")]),
        "X: give dhcp",
        id="plan_line_without_configuration",
    ),
]


@pytest.mark.parametrize("module,args,message", ARGUMENT_ERRORS)
def test_wrong_arguments_fail_before_quernet_cli_runs(cli, capsys, module, args, message):
    result = run(module, args, capsys=capsys)
    assert result["failed"] and message in result["msg"]
    assert cli.calls() == []


def test_check_mode_is_a_dry_run_only(cli, capsys):
    cli.answer(**{"dry-run": {"lines": [dict(applied("0A1B2C"), result="to send")]}})
    result = run(unit, FIXED, check_mode=True, capsys=capsys)
    assert [call["args"][:3] for call in cli.calls()] == [["apply", "--json", "--dry-run"]]
    assert result["changed"]


def test_units_info_passes_the_find_options(cli, capsys):
    cli.answer(find={"lines": [REPORTED]})
    result = run(units_info, dict(interfaces=["eth1", "eth2"], wait=1.5, expect=2), capsys=capsys)
    assert cli.calls()[0]["args"] == [
        "find",
        "--json",
        "--interface",
        "eth1",
        "--interface",
        "eth2",
        "--wait",
        "1.5",
        "--expect",
        "2",
    ]
    assert result["units"] == [REPORTED] and not result["changed"]


# --- what the modules make of its answers -------------------------------------------------------

RESULTS = [
    pytest.param(
        {"lines": [applied("0A1B2C", "unchanged", 0), SUMMARY]},
        False,
        None,
        id="unchanged_is_not_changed",
    ),
    pytest.param({"lines": [applied("0A1B2C"), SUMMARY]}, True, None, id="verified_is_changed"),
    pytest.param(
        {
            "lines": [applied("0A1B2C", "reports other", 5), SUMMARY],
            "status": 7,
            "stderr": "quernet-cli: apply: 0 verified\n",
        },
        True,
        (7, "reports other", "0A1B2C/1: reports other, the unit reports dhcp 0, ip 10.0.0.10"),
        id="reports_other_fails_with_the_units_report",
    ),
    pytest.param(
        {"lines": [applied("0A1B2C", "not seen", 5), SUMMARY], "status": 8},
        True,
        (8, "not seen again", "0A1B2C/1: not seen"),
        id="not_seen_fails_with_what_it_reported",
    ),
    pytest.param(
        {
            "status": 9,
            "stderr": "plan.csv:2:10: ip: 10.0.0.11 is in use\nquernet-cli: apply: an address is in use; nothing was sent\n",
        },
        False,
        (9, "in use", "quernet-cli: apply: an address is in use; nothing was sent"),
        id="in_use_fails_with_the_last_message",
    ),
    pytest.param(
        {"status": 4, "stderr": "quernet-cli: apply: nothing was sent\n"},
        False,
        (4, "not found", "nothing was sent"),
        id="unknown_id_fails_with_status_4",
    ),
    pytest.param(
        {"status": 6, "stderr": "rule\n"},
        False,
        (6, "bad plan", "rule"),
        id="rule_fails_with_status_6",
    ),
    pytest.param(
        {"stdout": "not json\n", "status": 0},
        False,
        (0, "no JSON Lines", "printed no JSON Lines"),
        id="output_that_is_no_json_fails",
    ),
]


@pytest.mark.parametrize("answer,changed,failure", RESULTS)
def test_apply_answers_map_to_results(cli, capsys, answer, changed, failure):
    cli.answer(apply=answer)
    result = run(unit, FIXED, capsys=capsys)
    assert result["changed"] is changed
    if failure is None:
        assert not result.get("failed") and result["summary"] == SUMMARY["summary"]
        assert [line["id"] for line in result["results"]] == ["0A1B2C"]
        return
    rc, status, message = failure
    assert result["failed"] and result["rc"] == rc and message in result["msg"]
    assert rc == 0 or result["status"] == status


def test_dry_run_diff_shows_reported_and_wanted(cli, capsys):
    line = dict(
        applied("0A1B2C"),
        result="to send",
        reports=REPORTED,
        planned={
            "dhcp": False,
            "ip": "10.0.0.11",
            "netmask": "255.255.255.0",
            "gateway": "10.0.0.254",
        },
    )
    cli.answer(**{"dry-run": {"lines": [line]}})
    result = run(unit, FIXED, check_mode=True, diff=True, capsys=capsys)
    assert result["diff"] == {
        "before": "0A1B2C/1: dhcp 0, ip 10.0.0.10, netmask 255.255.255.0, gateway 10.0.0.254\n",
        "after": "0A1B2C/1: dhcp 0, ip 10.0.0.11, netmask 255.255.255.0, gateway 10.0.0.254\n",
    }


def test_diff_mode_asks_before_sending(cli, capsys):
    cli.answer(
        **{
            "dry-run": {"lines": [dict(applied("0A1B2C"), reports=REPORTED, planned=REPORTED)]},
            "apply": {"lines": [applied("0A1B2C"), SUMMARY]},
        }
    )
    result = run(unit, FIXED, diff=True, capsys=capsys)
    assert ["--dry-run" in call["args"] for call in cli.calls()] == [True, False]
    assert result["changed"] and "10.0.0.10" in result["diff"]["before"]


FIND_RESULTS = [
    pytest.param({}, {"status": 3}, False, 0, id="no_units_is_an_empty_list"),
    pytest.param(
        {"expect": 2},
        {"status": 3, "stderr": "quernet-cli: find: no unit answered\n"},
        True,
        0,
        id="no_units_fails_when_some_are_expected",
    ),
    pytest.param(
        {"expect": 2},
        {"status": 12, "lines": [REPORTED]},
        True,
        1,
        id="fewer_than_expected_fails_with_them",
    ),
]


@pytest.mark.parametrize("args,answer,failed,count", FIND_RESULTS)
def test_find_answers_map_to_results(cli, capsys, args, answer, failed, count):
    cli.answer(find=answer)
    result = run(units_info, args, capsys=capsys)
    assert bool(result.get("failed")) is failed and len(result["units"]) == count
    assert not result["changed"]


def test_statuses_are_quernet_clis():
    with open(os.path.join(REPO, "common", "ExitCodes.h")) as header:
        declared = {
            int(number): name
            for name, number in re.findall(r"^\s+(\w+) = (\d+),$", header.read(), re.M)
        }
    words = {
        number: re.sub(r"(?<!^)(?=[A-Z])", " ", declared[number]).lower()
        for number in declared
        if number
    }
    assert quernet_cli.STATUS_WORDS == words
    assert declared[quernet_cli.STATUS_REPORTS_OTHER] == "ReportsOther"
    assert declared[quernet_cli.STATUS_NOT_SEEN_AGAIN] == "NotSeenAgain"
    assert declared[quernet_cli.STATUS_NO_UNITS] == "NoUnits"
    assert declared[quernet_cli.STATUS_FEWER_THAN_EXPECTED] == "FewerThanExpected"
