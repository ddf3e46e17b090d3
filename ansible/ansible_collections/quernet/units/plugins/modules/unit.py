# -*- coding: utf-8 -*-
# quernet.units.unit: one unit interface brought to its desired configuration.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: unit
short_description: Give one Oltrix Web-Server unit interface DHCP or fixed addresses
description:
  - Brings one unit interface to the configuration given, with quernet-cli on the managed host,
    and verifies it.
  - Sends nothing when the unit already reports that configuration, when its ID does not answer
    or two units answer with it, when a new address is in use or breaks an address rule.
  - The change is a one-line plan given to C(quernet-cli apply --json), which answers in JSON.
version_added: 1.1.0
author: Quernet developers
options:
  id:
    description: The unit's ID as find lists it.
    type: str
    required: true
  second_interface:
    description: Address the unit's second interface (Idx 2), which takes an IP and a netmask only.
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
    description: After the last attempt, find again this long, in seconds, while the unit is not heard.
    type: float
  attempts:
    description: Commands to the unit at most while it reports something else or is not heard.
    type: int
extends_documentation_fragment:
  - quernet.units.cli
attributes:
  check_mode:
    support: full
    description: quernet-cli's C(--dry-run); sends nothing but the find's probe.
  diff_mode:
    support: full
    description: What the unit reports before the run, and what is wanted.
notes:
  - C(changed) only when a command was sent.
  - Fails with the unit's report when the change was not verified, and with quernet-cli's message
    and exit status on every other failure.
"""

EXAMPLES = r"""
- name: Lab bench to its fixed address
  quernet.units.unit:
    id: 0A1B2C
    ip: 10.0.0.10
    netmask: 255.255.255.0
    gateway: 10.0.0.254

- name: The office unit takes DHCP
  quernet.units.unit:
    id: 3C4D5E
    dhcp: true
    verify_timeout: 60
"""

RETURN = r"""
results:
  description:
    - One object for the unit interface, as C(quernet-cli apply --json) writes a line.
    - In check mode as C(--dry-run) writes it, with C(result) C(to send) or C(unchanged), the
      C(reports), C(planned) and C(command).
  returned: always
  type: list
  elements: dict
  sample:
    - line: 2
      id: 0A1B2C
      idx: "1"
      result: verified
      attempts: 1
      reported: {id: 0A1B2C, dhcp: false, ip: 10.0.0.10, netmask: 255.255.255.0, gateway: 10.0.0.254}
summary:
  description: How many lines were verified, unchanged, not verified and not sent.
  returned: success, not in check mode
  type: dict
  sample: {verified: 1, unchanged: 0, not_verified: 0, not_sent: 0}
rc:
  description: quernet-cli's exit status, when the task failed.
  returned: failure
  type: int
status:
  description: What the exit status means, in a few words (such as C(not found) or C(in use)).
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
    run_plan_lines,
)


def main():
    argument_spec = dict(LINE_ARGUMENT_SPEC)
    argument_spec.update(DELIVERY_ARGUMENT_SPEC)
    argument_spec.update(CLI_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    line = dict((key, module.params[key]) for key in LINE_ARGUMENT_SPEC)
    try:
        result = run_plan_lines(module, [line])
    except CliError as error:
        error.fail(module)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
