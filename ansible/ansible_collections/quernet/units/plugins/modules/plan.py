# -*- coding: utf-8 -*-
# quernet.units.plan: every unit interface of a plan brought to the configuration it gives.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: plan
short_description: Bring the Oltrix Web-Server units to the configuration a plan gives them
description:
  - Runs C(quernet-cli apply --json) on the managed host with a plan, the state its units should
    be in; each line that is not as planned gets its command and is verified.
  - The whole plan is checked before anything is sent (address rules, IDs that do not answer or
    answer twice, addresses in use); then nothing is sent at all.
  - A line whose unit already reports its configuration gets nothing, so a second run changes
    nothing.
version_added: 1.1.0
author: Quernet developers
options:
  path:
    description:
      - A plan on the managed host, the CSV that C(quernet-cli plan) and C(find --csv) write.
      - Exactly one of I(path) and I(units).
    type: path
  units:
    description: The plan as a list of unit interfaces, each as the options of M(quernet.units.unit).
    type: list
    elements: dict
    suboptions:
      id:
        description: The unit's ID as find lists it.
        type: str
        required: true
      second_interface:
        description: The line is the unit's second interface (Idx 2).
        type: bool
        default: false
      dhcp:
        description: The unit takes DHCP; excludes I(ip), I(netmask) and I(gateway).
        type: bool
      ip:
        description: The new IP address; needs I(netmask).
        type: str
      netmask:
        description: The new netmask.
        type: str
      gateway:
        description: The new gateway (quernet-cli's default is 0.0.0.0).
        type: str
  force:
    description: Send although the address rule (or C(address-in-use)) of this name refuses it.
    type: list
    elements: str
    default: []
  verify_timeout:
    description: After the last attempt, find again this long, in seconds, while a unit is not heard.
    type: float
  attempts:
    description: Commands to a unit at most while it reports something else or is not heard.
    type: int
extends_documentation_fragment:
  - quernet.units.cli
attributes:
  check_mode:
    support: full
    description: quernet-cli's C(--dry-run); sends nothing but the find's probe.
  diff_mode:
    support: full
    description: What each unit reports before the run, and what the plan wants.
notes:
  - C(changed) when a command was sent to any line.
  - Fails with the units' reports when a line was not verified, and with quernet-cli's message
    and exit status on every other failure.
"""

EXAMPLES = r"""
- name: Hall 3 as its plan on the jump host says
  quernet.units.plan:
    path: /srv/quernet/hall3.csv

- name: Two units of the cabinet
  quernet.units.plan:
    units:
      - {id: 0A1B2C, ip: 10.0.0.10, netmask: 255.255.255.0, gateway: 10.0.0.254}
      - {id: 3C4D5E, dhcp: true}

- name: Audit, changing nothing
  quernet.units.plan:
    path: /srv/quernet/hall3.csv
  check_mode: true
  register: audit
"""

RETURN = r"""
results:
  description:
    - One object for each line of the plan, as C(quernet-cli apply --json) writes it
      (C(result) verified, unchanged, reports other, not seen, not found or not sent).
    - In check mode as C(--dry-run) writes it, with C(result) C(to send) or C(unchanged), the
      C(reports), C(planned) and C(command).
  returned: always
  type: list
  elements: dict
  sample:
    - line: 2
      id: 0A1B2C
      idx: "1"
      result: unchanged
      attempts: 0
      reported: {id: 0A1B2C, dhcp: false, ip: 10.0.0.10, netmask: 255.255.255.0, gateway: 10.0.0.254}
summary:
  description: How many lines were verified, unchanged, not verified and not sent.
  returned: success, not in check mode
  type: dict
  sample: {verified: 99, unchanged: 1, not_verified: 0, not_sent: 0}
rc:
  description: quernet-cli's exit status, when the task failed.
  returned: failure
  type: int
status:
  description: What the exit status means, in a few words (such as C(reports other) or C(bad plan)).
  returned: failure
  type: str
stderr:
  description: What quernet-cli wrote to standard error, when the task failed.
  returned: failure
  type: str
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quernet.units.plugins.module_utils.quernet_cli import (
    CLI_ARGUMENT_SPEC,
    DELIVERY_ARGUMENT_SPEC,
    LINE_ARGUMENT_SPEC,
    CliError,
    PlanRun,
    run_plan_lines,
)


def main():
    argument_spec = dict(
        path=dict(type="path"),
        units=dict(type="list", elements="dict", options=LINE_ARGUMENT_SPEC),
    )
    argument_spec.update(DELIVERY_ARGUMENT_SPEC)
    argument_spec.update(CLI_ARGUMENT_SPEC)
    module = AnsibleModule(
        argument_spec=argument_spec,
        mutually_exclusive=[("path", "units")],
        required_one_of=[("path", "units")],
        supports_check_mode=True,
    )
    try:
        if module.params["path"] is not None:
            result = PlanRun(module, module.params["path"]).result()
        else:
            result = run_plan_lines(module, module.params["units"])
    except CliError as error:
        error.fail(module)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
