# The option every module of the collection takes to name quernet-cli on the managed host.


class ModuleDocFragment:
    DOCUMENTATION = r"""
options:
  cli:
    description: The quernet-cli program on the managed host.
    type: str
    default: quernet-cli
"""
