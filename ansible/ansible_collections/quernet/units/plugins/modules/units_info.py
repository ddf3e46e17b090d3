# -*- coding: utf-8 -*-
# quernet.units.units_info: the unit interfaces that answer on the managed host's segments.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: units_info
short_description: List the Oltrix Web-Server units that answer a find
description:
  - Runs C(quernet-cli find --json) on the managed host and returns one object for each unit
    interface that answered, as quernet-cli writes it.
  - A broadcast never leaves its segment, so this lists the units of the segments the managed
    host is cabled to.
  - Changes nothing; sends only the find's probe.
version_added: 1.1.0
author: Quernet developers
options:
  interfaces:
    description: Send the probe from these local interfaces only (default every IPv4 interface).
    type: list
    elements: str
    default: []
  wait:
    description: Listen this long for answers, in seconds (quernet-cli's default is 3).
    type: float
  expect:
    description:
      - Stop as soon as this many unit interfaces have answered.
      - The task fails when fewer answer; the ones that did are still returned.
    type: int
extends_documentation_fragment:
  - quernet.units.cli
attributes:
  check_mode:
    support: full
    description: Sends the same probe as without check mode; nothing is changed either way.
notes:
  - Fails with quernet-cli's message and exit status when the find fails.
"""

EXAMPLES = r"""
- name: Find the units of this site
  quernet.units.units_info:
  register: found

- name: Wait for the twelve units of hall 3 on eth1
  quernet.units.units_info:
    interfaces: [eth1]
    wait: 10
    expect: 12
"""

RETURN = r"""
units:
  description: The unit interfaces that answered, in the order of quernet-cli find.
  returned: always
  type: list
  elements: dict
  sample:
    - id: 0A1B2C
      dhcp: false
      ip: 10.0.0.10
      netmask: 255.255.255.0
      gateway: 10.0.0.254
      name: Lab bench
      idx: "1"
      via: {interface: eth0, address: 10.0.0.1}
      from: 10.0.0.10
      conflicts: []
      conflict_count: 0
rc:
  description: quernet-cli's exit status, when the task failed.
  returned: failure
  type: int
status:
  description: What the exit status means, in a few words (such as C(fewer than expected)).
  returned: failure
  type: str
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.quernet.units.plugins.module_utils.quernet_cli import (
    CLI_ARGUMENT_SPEC,
    CliError,
    find_units,
)


def main():
    argument_spec = dict(
        interfaces=dict(type="list", elements="str", default=[]),
        wait=dict(type="float"),
        expect=dict(type="int"),
    )
    argument_spec.update(CLI_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    params = module.params
    try:
        units = find_units(module, params["interfaces"], params["wait"], params["expect"])
    except CliError as error:
        error.fail(module, units=error.results)
    module.exit_json(changed=False, units=units)


if __name__ == "__main__":
    main()
